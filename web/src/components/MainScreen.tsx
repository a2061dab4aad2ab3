import type { ReactNode } from "react";

export function MainScreen({ title, children }: { title: string; children: ReactNode }) {
  return (
    <main className="screen">
      <header className="screen-header">
        <h2>{title}</h2>
      </header>
      {children}
    </main>
  );
}
