import { ActionButton } from "../components/ActionButton";
import { ErrorBanner } from "../components/ErrorBanner";
import { GateView } from "../components/GateView";
import { LinksParagraph } from "../components/LinksParagraph";
import { useGateAction } from "../components/useGateAction";
import { acceptTerms } from "../core/commands";
import type { BootstrapConfig } from "../core/types";

interface Props {
  config: BootstrapConfig | null;
  onAccepted: () => void;
}

export function TermsScreen({ config, onAccepted }: Props) {
  const { busy: waiting, error, setError, run: accept } = useGateAction(acceptTerms, onAccepted);

  return (
    <GateView>
      <h2>Termos atualizados</h2>
      <p className="muted">
        Os Termos de Uso e/ou a Política de Privacidade do Orvale foram atualizados. Você precisa
        aceitá-los novamente para continuar.
      </p>
      <LinksParagraph config={config} onError={setError} />
      <section className="actions">
        <ActionButton className="primary" disabled={waiting} onClick={accept}>
          {waiting ? "Registrando…" : "Li e aceito"}
        </ActionButton>
      </section>
      <ErrorBanner error={error} />
    </GateView>
  );
}
