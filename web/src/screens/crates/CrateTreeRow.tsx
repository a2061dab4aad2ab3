import { Folder, Link2, Music } from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import type { NodeApi, NodeRendererProps } from "react-arborist";
import type { CrateTreeNode } from "./crateTree";
import { renameSelectionEnd } from "./trackNames";

function RowIcon({ node }: { node: CrateTreeNode }) {
  if (!node.isTrack) return <Folder size={14} aria-hidden="true" />;
  if (node.isReference) return <Link2 size={14} role="img" aria-label="Referência" />;
  return <Music size={14} aria-hidden="true" />;
}

function RenameInput({ node }: { node: NodeApi<CrateTreeNode> }) {
  const input = useRef<HTMLInputElement>(null);
  // Enter or Escape ends the rename; the blur that follows must not end it again.
  const settled = useRef(false);
  // A track's extension is left out of the selection: typing replaces the title alone.
  useLayoutEffect(() => {
    input.current?.focus();
    input.current?.setSelectionRange(0, renameSelectionEnd(node.data.name, node.data.isTrack));
  }, []);
  const settle = (finish: () => void) => {
    if (settled.current) return;
    settled.current = true;
    finish();
  };
  const submit = () => settle(() => node.submit(input.current?.value ?? ""));
  return (
    <input
      ref={input}
      className="crate-tree-rename-input"
      defaultValue={node.data.name}
      onBlur={submit}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === "Enter") submit();
        else if (event.key === "Escape") settle(() => node.reset());
      }}
    />
  );
}

export function CrateTreeRow({ node, style, dragHandle }: NodeRendererProps<CrateTreeNode>) {
  const data = node.data;
  const classes = ["crate-tree-row"];
  if (node.isSelected) classes.push("selected");
  if (node.willReceiveDrop) classes.push("drop-target");
  return (
    <div
      ref={dragHandle}
      className={classes.join(" ")}
      // The widget's indentation comes on top of the row's own padding.
      style={{ paddingLeft: `calc(${Number(style.paddingLeft ?? 0)}px + var(--space-2))` }}
    >
      {!data.isTrack && (
        <span
          className="chevron"
          onClick={(event) => {
            event.stopPropagation();
            node.toggle();
          }}
        >
          {node.isOpen ? "▾" : "▸"}
        </span>
      )}
      <RowIcon node={data} />
      {node.isEditing ? (
        <RenameInput node={node} />
      ) : (
        <>
          <span className="crate-tree-name" onDoubleClick={() => node.isEditable && node.edit()}>
            {data.name}
          </span>
          {data.isReference && <span className="muted"> (referência)</span>}
        </>
      )}
    </div>
  );
}
