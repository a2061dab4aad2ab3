import { useRef } from "react";

/**
 * The props of a text field that goes out of use while its work runs. While
 * it holds the focus it stays focused, read-only and marked aria-disabled:
 * the disabled attribute would throw the keyboard's place back to the top of
 * the page (Enter in the field starts the work). Without the focus it is
 * disabled as usual. The focus is read when the work starts or ends, not
 * kept in state: a field drawn anew on its own focus could put back its old
 * value between a change and that change's event.
 */
export function useHeldInput(disabled: boolean | undefined) {
  const ref = useRef<HTMLInputElement>(null);
  const held = disabled === true && ref.current !== null && ref.current === document.activeElement;
  return {
    ref,
    disabled: disabled === true && !held,
    readOnly: held,
    "aria-disabled": held ? true : undefined,
  };
}
