import { useState, type ButtonHTMLAttributes, type Ref } from "react";

type Props = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> & {
  /** A form's button, which Enter in the form's fields presses too. */
  submit?: boolean;
  ref?: Ref<HTMLButtonElement>;
};

/**
 * A button that goes out of use while its work runs. While it holds the focus
 * it stays focusable, marked aria-disabled and deaf to clicks: the disabled
 * attribute would throw the keyboard's place back to the top of the page.
 * Without the focus it is disabled as usual.
 */
export function ActionButton({ disabled, submit = false, onClick, onFocus, onBlur, ...rest }: Props) {
  const [focused, setFocused] = useState(false);
  const held = disabled === true && focused;
  return (
    <button
      {...rest}
      type={submit ? "submit" : "button"}
      disabled={disabled === true && !focused}
      aria-disabled={held ? true : undefined}
      onFocus={(event) => {
        setFocused(true);
        onFocus?.(event);
      }}
      onBlur={(event) => {
        setFocused(false);
        onBlur?.(event);
      }}
      onClick={held ? undefined : onClick}
    />
  );
}
