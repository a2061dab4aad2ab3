import { SuccessBanner } from "../../components/SuccessBanner";
import { TextField } from "../../components/TextField";
import { ConnectProgressList } from "../../core/commands";
import type { SoulseekConnectProgressPayload } from "../../core/types";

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
  return (
    <section className="form-section">
      <h3>Integrações</h3>
      <p className="muted">
        O Orvale busca músicas no Soulseek e, quando necessário, no YouTube. O Soulseek é opcional —
        você pode conectar agora ou pular e conectar depois em Integrações. Nada aqui bloqueia o uso
        do aplicativo.
      </p>
      {connected ? (
        <>
          <SuccessBanner>Soulseek conectado com sucesso.</SuccessBanner>
          <section className="actions">
            <button type="button" className="primary" disabled={finishing} onClick={props.onFinish}>
              {finishing ? "Concluindo…" : "Concluir"}
            </button>
          </section>
        </>
      ) : (
        <>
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
            <button
              type="button"
              className="primary"
              disabled={connecting || soulseekUser.trim() === ""}
              onClick={props.onConnect}
            >
              {connecting ? "Conectando…" : "Conectar Soulseek"}
            </button>
            <button type="button" disabled={connecting || finishing} onClick={props.onFinish}>
              {finishing ? "Concluindo…" : "Pular por enquanto"}
            </button>
          </section>
        </>
      )}
    </section>
  );
}
