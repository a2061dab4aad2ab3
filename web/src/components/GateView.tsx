import { useRef, type ReactNode } from "react";
import { Logo } from "./Logo";
import { useTakeFallenFocus } from "./useTakeFallenFocus";

/**
 * The centred layout of the gate views, the home screen and the onboarding.
 * A view that replaces the one whose button had the keyboard takes it.
 */
export function GateView({ children }: { children: ReactNode }) {
  const main = useRef<HTMLElement>(null);
  useTakeFallenFocus(main, true);
  return (
    <main className="screen home" ref={main} tabIndex={-1}>
      <Logo className="home-logo" />
      {children}
    </main>
  );
}
