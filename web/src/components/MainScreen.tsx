import type { ReactNode } from "react";

export function MainScreen({ title, children }: { title: string; children: ReactNode }) {
  return (
    <main className="screen">
      <header className="screen-header">
        {/* Focusable from code only: a route change puts the keyboard here. */}
        <h2 tabIndex={-1}>{title}</h2>
      </header>
      {children}
    </main>
  );
}
