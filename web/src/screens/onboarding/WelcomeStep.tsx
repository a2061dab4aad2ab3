import type { AccountUser } from "../../core/types";

interface Props {
  user: AccountUser | null;
  onStart: () => void;
}

export function WelcomeStep({ user, onStart }: Props) {
  const name = user?.display_name;
  return (
    <>
      <h2>{name ? `Bem-vindo, ${name}!` : "Bem-vindo!"}</h2>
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
