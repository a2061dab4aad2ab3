import { useState } from "react";

/**
 * The props of a text field that goes out of use while its work runs. While
 * it holds the focus it stays focused, read-only and marked aria-disabled:
 * the disabled attribute would throw the keyboard's place back to the top of
 * the page (Enter in the field starts the work). Without the focus it is
 * disabled as usual.
 */
export function useHeldInput(disabled: boolean | undefined) {
  const [focused, setFocused] = useState(false);
  const held = disabled === true && focused;
  return {
    disabled: disabled === true && !focused,
    readOnly: held,
    "aria-disabled": held ? true : undefined,
    onFocus: () => setFocused(true),
    onBlur: () => setFocused(false),
  };
}
