import { useRef, type ReactNode } from "react";
import { useTakeFallenFocus } from "../../components/useTakeFallenFocus";

/** A step's heading, which takes the keyboard from the button that led to the step. */
export function StepHeading({ level = 3, children }: { level?: 2 | 3; children: ReactNode }) {
  const heading = useRef<HTMLHeadingElement>(null);
  useTakeFallenFocus(heading, true);
  const Tag = level === 2 ? "h2" : "h3";
  return (
    <Tag ref={heading} tabIndex={-1}>
      {children}
    </Tag>
  );
}
