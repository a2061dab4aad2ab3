import { useId } from "react";

interface Props {
  label: string;
  value: string;
  placeholder: string;
  inputDisabled: boolean;
  action: string;
  actionDisabled: boolean;
  onChange: (value: string) => void;
  onAction: () => void;
}

/** A link input that takes the free width, with the button that acts on it. */
export function LinkField(props: Props) {
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id}>{props.label}</label>
      <div className="path-row">
        <input
          id={id}
          type="text"
          value={props.value}
          placeholder={props.placeholder}
          disabled={props.inputDisabled}
          onChange={(event) => props.onChange(event.target.value)}
        />
        <button type="button" disabled={props.actionDisabled} onClick={props.onAction}>
          {props.action}
        </button>
      </div>
    </div>
  );
}
