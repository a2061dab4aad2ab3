import { useId } from "react";
import { useHeldInput } from "./useHeldInput";

interface Props {
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: "text" | "password";
  placeholder?: string;
  disabled?: boolean;
}

export function TextField({ label, value, onChange, type = "text", placeholder, disabled }: Props) {
  const id = useId();
  const held = useHeldInput(disabled);
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type={type}
        value={value}
        placeholder={placeholder}
        {...held}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}
