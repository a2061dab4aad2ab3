import { useId } from "react";
import { ActionButton } from "../../components/ActionButton";
import { useHeldInput } from "../../components/useHeldInput";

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

/** A link input that takes the free width, with the button that acts on it, also on Enter. */
export function LinkField(props: Props) {
  const id = useId();
  const held = useHeldInput(props.inputDisabled);
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        if (!props.actionDisabled) props.onAction();
      }}
    >
      <div className="field">
        <label htmlFor={id}>{props.label}</label>
        <div className="path-row">
          <input
            id={id}
            type="text"
            value={props.value}
            placeholder={props.placeholder}
            {...held}
            onChange={(event) => props.onChange(event.target.value)}
          />
          <ActionButton submit disabled={props.actionDisabled}>
            {props.action}
          </ActionButton>
        </div>
      </div>
    </form>
  );
}
