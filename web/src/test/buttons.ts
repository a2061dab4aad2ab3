/** True when the button cannot be used, whether disabled or held aria-disabled with the focus. */
export function outOfUse(button: HTMLElement): boolean {
  return (button as HTMLButtonElement).disabled || button.getAttribute("aria-disabled") === "true";
}
