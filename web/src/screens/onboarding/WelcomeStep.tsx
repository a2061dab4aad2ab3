import type { AccountUser } from "../../core/types";
import { StepHeading } from "./StepHeading";

interface Props {
  user: AccountUser | null;
  onStart: () => void;
}

export function WelcomeStep({ user, onStart }: Props) {
  const name = user?.display_name;
  return (
    <>
      <StepHeading level={2}>{name ? `Bem-vindo, ${name}!` : "Bem-vindo!"}</StepHeading>
      <p className="muted">
        Vamos configurar rapidamente seu perfil, sua biblioteca e as integrações disponíveis. Cada
        etapa pode ser pulada e ajustada depois em Perfil, Configurações ou Integrações.
      </p>
      <section className="actions">
        <button type="button" className="primary" onClick={onStart}>
          Começar
        </button>
      </section>
    </>
  );
}
