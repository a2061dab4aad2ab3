import { useRef } from "react";
import { ActionButton } from "../../components/ActionButton";
import { SuccessBanner } from "../../components/SuccessBanner";
import { useTakeFallenFocus } from "../../components/useTakeFallenFocus";
import { TextField } from "../../components/TextField";
import { ConnectProgressList } from "../../core/commands";
import type { SoulseekConnectProgressPayload } from "../../core/types";
import { StepHeading } from "./StepHeading";

interface Props {
  soulseekUser: string;
  password: string;
  connecting: boolean;
  connected: boolean;
  finishing: boolean;
  progress: SoulseekConnectProgressPayload[];
  onSoulseekUserChange: (value: string) => void;
  onPasswordChange: (value: string) => void;
  onConnect: () => void;
  onFinish: () => void;
}

export function IntegrationsStep(props: Props) {
  const { soulseekUser, password, connecting, connected, finishing, progress } = props;
  const canConnect = !connecting && soulseekUser.trim() !== "";
  // "Concluir" comes in place of the form, and takes the keyboard from its button.
  const finish = useRef<HTMLButtonElement>(null);
  useTakeFallenFocus(finish, connected);
  return (
    <section className="form-section">
      <StepHeading>Integrações</StepHeading>
      <p className="muted">
        O Orvale busca músicas no Soulseek e, quando necessário, no YouTube. O Soulseek é opcional —
        você pode conectar agora ou pular e conectar depois em Integrações. Nada aqui bloqueia o uso
        do aplicativo.
      </p>
      {connected ? (
        <>
          <SuccessBanner>Soulseek conectado com sucesso.</SuccessBanner>
          <section className="actions">
            <ActionButton ref={finish} className="primary" disabled={finishing} onClick={props.onFinish}>
              {finishing ? "Concluindo…" : "Concluir"}
            </ActionButton>
          </section>
        </>
      ) : (
        // Enter in either field connects; the form draws as its fields alone.
        <form
          style={{ display: "contents" }}
          onSubmit={(event) => {
            event.preventDefault();
            if (canConnect) props.onConnect();
          }}
        >
          <TextField
            label="Usuário do Soulseek"
            value={soulseekUser}
            placeholder="Usuário do Soulseek"
            disabled={connecting}
            onChange={props.onSoulseekUserChange}
          />
          <TextField
            label="Senha do Soulseek"
            type="password"
            value={password}
            placeholder="Senha do Soulseek"
            disabled={connecting}
            onChange={props.onPasswordChange}
          />
          <ConnectProgressList items={progress} running={connecting} />
          <section className="actions">
            <ActionButton className="primary" submit disabled={!canConnect}>
              {connecting ? "Conectando…" : "Conectar Soulseek"}
            </ActionButton>
            <ActionButton disabled={connecting || finishing} onClick={props.onFinish}>
              {finishing ? "Concluindo…" : "Pular por enquanto"}
            </ActionButton>
          </section>
        </form>
      )}
    </section>
  );
}
