import type { CursorProps } from "react-arborist";

/**
 * Where a drop between two rows lands: a line at the gap, indented as the rows
 * of the crate it goes into are (the rows carry their own padding on top of
 * the widget's indentation).
 */
export function CrateTreeDropLine({ top, left }: CursorProps) {
  return (
    <div
      className="crate-tree-drop-line"
      aria-hidden="true"
      style={{ top: top - 1, left: `calc(${left}px + var(--space-2))` }}
    />
  );
}
