import type { ReactNode } from "react";
import { useScrollIntoView } from "./useScrollIntoView";

export function SuccessBanner({ children }: { children: ReactNode }) {
  const ref = useScrollIntoView<HTMLDivElement>(true);
  return (
    <div className="banner banner-success" ref={ref}>
      {children}
    </div>
  );
}
