import { GateView } from "../components/GateView";
import { RetryActions } from "../components/RetryActions";

interface Props {
  message: string | null;
  onRetry: () => void;
}

export function MaintenanceScreen({ message, onRetry }: Props) {
  return (
    <GateView>
      <h2>Em manutenção</h2>
      <p className="muted">
        {message ?? "O Orvale está passando por manutenção. Tente novamente em instantes."}
      </p>
      <RetryActions onRetry={onRetry} />
    </GateView>
  );
}
