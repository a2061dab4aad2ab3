import { focusBeside } from "../components/tabOrder";

// WebKit starts the next Tab from the very node a click landed on. A click on
// a button's label leaves that node inside the focused button, and Shift+Tab
// then finds the button itself before it and stays there until a forward Tab
// moves on (forward goes right). So Shift+Tab from a control goes back from
// the control itself.
const CONTROLS = "button, summary, a[href], [role=slider]";

// WebKitGTK names Shift+Tab's key (GTK's ISO_Left_Tab) "Unidentified", with Tab's key code.
const isTab = (event: KeyboardEvent) => event.key === "Tab" || event.keyCode === 9;

function shiftTabFromControl(event: KeyboardEvent): void {
  if (!isTab(event) || !event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.defaultPrevented) return;
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || !active.matches(CONTROLS)) return;
  if (focusBeside(active, false)) event.preventDefault();
}

/** Ahead of the page's own handlers. */
export function installShiftTabFromControls(): void {
  document.addEventListener("keydown", shiftTabFromControl, true);
}
