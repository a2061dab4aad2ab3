import type { BootstrapConfig } from "../core/types";

export function LinksParagraph({ config }: { config: BootstrapConfig | null }) {
  const terms = config?.terms_url;
  const privacy = config?.privacy_url;
  if (!terms && !privacy) return null;
  return (
    <p className="muted">
      {terms && (
        <a href={terms} target="_blank" rel="noreferrer">
          Termos de uso
        </a>
      )}
      {terms && privacy && " · "}
      {privacy && (
        <a href={privacy} target="_blank" rel="noreferrer">
          Política de privacidade
        </a>
      )}
    </p>
  );
}
