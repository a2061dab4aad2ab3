import { useState } from "react";
import { ErrorBanner } from "../components/ErrorBanner";
import { GateView } from "../components/GateView";
import { errorText, openUrl } from "../core/client";
import type { VersionCheck } from "../core/types";

interface Props {
  versionCheck: VersionCheck;
  mandatory: boolean;
  /** Given only for the optional update. */
  onContinue?: () => void;
}

export function UpdateScreen({ versionCheck, mandatory, onContinue }: Props) {
  const [error, setError] = useState<string | null>(null);
  const { current_version, latest_version, download_url, release_notes } = versionCheck;

  async function download() {
    if (!download_url) return;
    setError(null);
    try {
      await openUrl(download_url);
    } catch (reason) {
      setError(errorText(reason));
    }
  }

  return (
    <GateView>
      {mandatory ? (
        <>
          <h2>Atualização obrigatória</h2>
          <p className="muted">
            {`A versão instalada (${current_version}) não é mais suportada. Atualize para a versão ${latest_version} para continuar usando o Orvale.`}
          </p>
        </>
      ) : (
        <>
          <h2>Nova versão disponível</h2>
          <p className="muted">{`Versão ${latest_version} disponível (você está na ${current_version}).`}</p>
        </>
      )}
      {typeof release_notes === "string" && release_notes.length > 0 && (
        <p className="muted">{release_notes}</p>
      )}
      <section className="actions">
        <button type="button" className="primary" disabled={!download_url} onClick={download}>
          Baixar nova versão
        </button>
        {!mandatory && onContinue && (
          <button type="button" className="link-button" onClick={onContinue}>
            Continuar usando a versão atual
          </button>
        )}
      </section>
      <ErrorBanner error={error} />
    </GateView>
  );
}
