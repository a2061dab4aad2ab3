import { useId, useRef } from "react";
import { CheckboxRow } from "../../components/CheckboxRow";
import { ErrorBanner } from "../../components/ErrorBanner";
import { FolderField } from "../../components/FolderField";
import { SuccessBanner } from "../../components/SuccessBanner";
import { TextField } from "../../components/TextField";
import { ConnectProgressList } from "../../core/commands";
import type { SoulseekConnectProgressPayload } from "../../core/types";
import type { SoulseekForm } from "./connectRequest";
import { ActionButton } from "../../components/ActionButton";
import { useTakeFallenFocus } from "../../components/useTakeFallenFocus";

/** The screen's message and the action it answers, beside which it shows. */
export interface ScreenError {
  text: string;
  at: "actions" | "download-folder" | "shared-folder";
}

function errorAt(error: ScreenError | null, at: ScreenError["at"]): string | null {
  return error !== null && error.at === at ? error.text : null;
}

export interface SoulseekSectionProps {
  form: SoulseekForm;
  port: string;
  downloadPath: string | null;
  showStoredPassword: boolean;
  connecting: boolean;
  testing: boolean;
  disconnecting: boolean;
  testOk: boolean;
  disconnected: boolean;
  progress: SoulseekConnectProgressPayload[];
  connectError: string | null;
  screenError: ScreenError | null;
  onFormChange: (change: Partial<SoulseekForm>) => void;
  onPortChange: (port: string) => void;
  onEditPassword: () => void;
  onChooseDownload: () => void;
  onChooseShared: () => void;
  onConnect: () => void;
  onTest: () => void;
  onDisconnect: () => void;
}

export function SoulseekSection(props: SoulseekSectionProps) {
  const { form, connecting, testing, disconnecting, onFormChange } = props;
  const hostId = useId();
  const canConnect = !connecting && form.user.trim() !== "";
  // A connect from Enter in the password field loses that field when the
  // password is stored: the connect's outcome takes the keyboard in its place.
  const outcome = useRef<HTMLDivElement | null>(null);
  const finished = !connecting && (props.progress.length > 0 || props.connectError !== null);
  useTakeFallenFocus(outcome, finished ? (props.connectError ?? props.progress.length) : null);
  // Enter in any of its fields connects, as "Conectar" does.
  return (
    <form
      className="form-section"
      onSubmit={(event) => {
        event.preventDefault();
        if (canConnect) props.onConnect();
      }}
    >
      <h3>Soulseek (slskd)</h3>
      <p className="muted">
        Opcional. Usado para buscar e baixar as faixas do Spotify com prioridade sobre o YouTube.
        Você pode usar o Orvale inteiro sem conectar o Soulseek — nesse caso, o download por link do
        Spotify busca direto no YouTube.
      </p>
      <TextField
        label="Usuário do Soulseek"
        value={form.user}
        placeholder="Usuário do Soulseek"
        disabled={connecting}
        onChange={(user) => onFormChange({ user })}
      />
      {props.showStoredPassword ? (
        <div className="field">
          <label>Senha do Soulseek</label>
          <div className="path-row">
            <span>Configurada ✓</span>
            <button type="button" onClick={props.onEditPassword}>
              Alterar…
            </button>
          </div>
        </div>
      ) : (
        <TextField
          label="Senha do Soulseek"
          type="password"
          value={form.password}
          placeholder="Senha do Soulseek"
          disabled={connecting}
          onChange={(password) => onFormChange({ password })}
        />
      )}
      <FolderField
        label="Pasta de downloads"
        path={props.downloadPath}
        onChoose={props.onChooseDownload}
      />
      <ErrorBanner error={errorAt(props.screenError, "download-folder")} />
      <CheckboxRow
        checked={form.sharing}
        disabled={connecting}
        onChange={(sharing) => onFormChange({ sharing })}
      >
        Compartilhar minhas músicas na rede Soulseek
      </CheckboxRow>
      {form.sharing && (
        <>
          <FolderField
            label="Pasta compartilhada"
            path={form.sharedPath}
            onChoose={props.onChooseShared}
          />
          <ErrorBanner error={errorAt(props.screenError, "shared-folder")} />
        </>
      )}
      <details>
        <summary>Configurações avançadas</summary>
        <div className="field">
          <label htmlFor={hostId}>Host / Porta da API do slskd</label>
          <div className="path-row">
            <input
              id={hostId}
              type="text"
              value={form.host}
              placeholder="127.0.0.1"
              disabled={connecting}
              style={{ flex: "1 1 auto", minWidth: 0 }}
              onChange={(event) => onFormChange({ host: event.target.value })}
            />
            <input
              type="number"
              value={props.port}
              placeholder="5030"
              disabled={connecting}
              style={{ width: "8rem", flex: "0 0 auto" }}
              onChange={(event) => props.onPortChange(event.target.value)}
            />
          </div>
          <p className="muted">
            Deixe 127.0.0.1 para o Orvale instalar e gerenciar o slskd automaticamente. Só use outro
            host se você já administra um slskd em outro lugar — nesse caso nada é instalado, só
            testamos a conexão.
          </p>
        </div>
      </details>
      <div className="path-row">
        <ActionButton className="primary" submit disabled={!canConnect}>
          {connecting ? "Conectando…" : "Conectar"}
        </ActionButton>
        <ActionButton disabled={connecting || testing} onClick={props.onTest}>
          {testing ? "Testando…" : "Testar conexão"}
        </ActionButton>
        <ActionButton disabled={connecting || disconnecting} onClick={props.onDisconnect}>
          {disconnecting ? "Desconectando…" : "Desconectar"}
        </ActionButton>
      </div>
      {props.testOk && <SuccessBanner>Conexão com o Soulseek está ativa.</SuccessBanner>}
      {props.disconnected && <SuccessBanner>Desconectado.</SuccessBanner>}
      <ErrorBanner error={errorAt(props.screenError, "actions")} />
      <div className="connect-outcome" ref={outcome} tabIndex={-1}>
        <ConnectProgressList items={props.progress} running={connecting} />
        <ErrorBanner error={props.connectError} />
      </div>
    </form>
  );
}
