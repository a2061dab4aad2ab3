export function ReadOnlyField({ label, value }: { label: string; value?: string | null }) {
  return (
    <div className="field">
      <label>{label}</label>
      <div className="path-row">
        <span className="path-value">{value ?? "—"}</span>
      </div>
    </div>
  );
}
