import { useState } from "react";
import { errorText } from "../core/client";

/** A gate screen's one button: busy while it runs, its failure in the banner. */
export function useGateAction(action: () => Promise<unknown>, onSuccess: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function run() {
    setError(null);
    setBusy(true);
    try {
      await action();
      onSuccess();
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setBusy(false);
    }
  }

  return { busy, error, setError, run };
}
