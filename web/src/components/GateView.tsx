import type { ReactNode } from "react";
import { Logo } from "./Logo";

/** The centred layout of the gate views, the home screen and the onboarding. */
export function GateView({ children }: { children: ReactNode }) {
  return (
    <main className="screen home">
      <Logo className="home-logo" />
      {children}
    </main>
  );
}
