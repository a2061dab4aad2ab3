import { ActionButton } from "../components/ActionButton";
import { ErrorBanner } from "../components/ErrorBanner";
import { GateView } from "../components/GateView";
import { LinksParagraph } from "../components/LinksParagraph";
import { useGateAction } from "../components/useGateAction";
import { accountLogin } from "../core/commands";
import type { BootstrapConfig } from "../core/types";
import { INTRO_TEXT } from "./introText";

interface Props {
  config: BootstrapConfig | null;
  onLoggedIn: () => void;
}

export function LoginScreen({ config, onLoggedIn }: Props) {
  const { busy: waiting, error, setError, run: signIn } = useGateAction(accountLogin, onLoggedIn);

  return (
    <GateView>
      <p className="muted">{INTRO_TEXT}</p>
      <section className="actions">
        <ActionButton className="primary" disabled={waiting} onClick={signIn}>
          {waiting ? "Aguardando login no navegador…" : "Entrar com Spotify"}
        </ActionButton>
      </section>
      <p className="muted">
        O Orvale é gratuito atualmente, mas pode passar a ser pago no futuro, conforme os Termos de Uso.
      </p>
      <LinksParagraph config={config} onError={setError} />
      <ErrorBanner error={error} />
    </GateView>
  );
}
