interface Props {
  label: string;
  path: string | null;
  /** Given only where the screen lets the user change the folder. */
  onChoose?: () => void;
}

export function FolderField({ label, path, onChoose }: Props) {
  return (
    <div className="field">
      <label>{label}</label>
      <div className="path-row">
        <span className="path-value">{path ? path : "Nenhuma pasta selecionada"}</span>
        {onChoose && (
          <button type="button" onClick={onChoose}>
            Escolher…
          </button>
        )}
      </div>
    </div>
  );
}
