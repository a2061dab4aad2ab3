import { useState, type ButtonHTMLAttributes } from "react";

type Props = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type">;

/**
 * A button that goes out of use while its work runs. While it holds the focus
 * it stays focusable, marked aria-disabled and deaf to clicks: the disabled
 * attribute would throw the keyboard's place back to the top of the page.
 * Without the focus it is disabled as usual.
 */
export function ActionButton({ disabled, onClick, onFocus, onBlur, ...rest }: Props) {
  const [focused, setFocused] = useState(false);
  const held = disabled === true && focused;
  return (
    <button
      type="button"
      {...rest}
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
