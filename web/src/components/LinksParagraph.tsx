import type { MouseEvent } from "react";
import { errorText, openLinkInBrowser } from "../core/client";
import type { BootstrapConfig } from "../core/types";

interface Props {
  config: BootstrapConfig | null;
  /** The screen's error banner: null when a link starts opening, then any failure. */
  onError: (message: string | null) => void;
}

export function LinksParagraph({ config, onError }: Props) {
  const terms = config?.terms_url;
  const privacy = config?.privacy_url;
  if (!terms && !privacy) return null;

  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    const opening = openLinkInBrowser(event.nativeEvent);
    if (!opening) return;
    onError(null);
    opening.catch((reason) => onError(errorText(reason)));
  };

  return (
    <p className="muted">
      {terms && (
        <a href={terms} target="_blank" rel="noreferrer" onClick={open}>
          Termos de uso
        </a>
      )}
      {terms && privacy && " · "}
      {privacy && (
        <a href={privacy} target="_blank" rel="noreferrer" onClick={open}>
          Política de privacidade
        </a>
      )}
    </p>
  );
}
