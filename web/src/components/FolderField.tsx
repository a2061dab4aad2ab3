import { ActionButton } from "./ActionButton";

interface Props {
  label: string;
  path: string | null;
  /** Given only where the screen lets the user change the folder. */
  onChoose?: () => void;
  disabled?: boolean;
}

export function FolderField({ label, path, onChoose, disabled }: Props) {
  return (
    <div className="field">
      <label>{label}</label>
      <div className="path-row">
        <span className="path-value">{path ? path : "Nenhuma pasta selecionada"}</span>
        {onChoose && (
          <ActionButton disabled={disabled} onClick={onChoose}>
            Escolher…
          </ActionButton>
        )}
      </div>
    </div>
  );
}
