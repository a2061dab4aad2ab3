import { useLayoutEffect, type KeyboardEvent, type RefObject } from "react";
import { Tree, type NodeApi, type TreeApi } from "react-arborist";
import { focusBeside } from "../../components/tabOrder";
import type { CrateTreeNode } from "./crateTree";
import { CrateTreeDropLine } from "./CrateTreeDropLine";
import { CrateTreeRow } from "./CrateTreeRow";
import { dropRefused } from "./dropRules";

/** Where the user was in the tree: which crates start open, and how far the list is scrolled. */
export interface TreePlace {
  openState: Record<string, boolean>;
  scrollOffset: number;
}

interface Props {
  tree: CrateTreeNode[];
  place?: TreePlace;
  api: RefObject<TreeApi<CrateTreeNode> | null>;
  onRename: (id: string, name: string) => void;
  /** The dragged rows in drag order, the target crate or null for the top level, the slot in its children. */
  onMove: (draggedIds: string[], targetId: string | null, index: number) => void;
}

function lineage(node: NodeApi<CrateTreeNode>): string[] {
  const ids: string[] = [];
  for (let at: NodeApi<CrateTreeNode> | null = node; at && !at.isRoot; at = at.parent) ids.push(at.id);
  return ids;
}

// Tab and Shift+Tab leave the tree for the page's next or previous control.
// The widget's own handler looks for them with a query of its own, which
// takes a <link> in the document's head for a control and keeps the keyboard
// on the row; the rename input keeps the key for its own blur.
function leaveOnTab(event: KeyboardEvent<HTMLDivElement>) {
  if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey) return;
  if ((event.target as HTMLElement).closest("input")) return;
  event.stopPropagation();
  if (focusBeside(event.currentTarget, !event.shiftKey)) event.preventDefault();
}

/** Only the rows in view are drawn, however many crates and tracks there are. */
export function CrateTree({ tree, place, api, onRename, onMove }: Props) {
  // Mounted once per loaded tree: the list comes back where it was scrolled to
  // in the same commit, so no frame (nor anyone reading it) sees it at the top.
  useLayoutEffect(() => {
    if (place && place.scrollOffset > 0) api.current?.scrollToOffset(place.scrollOffset);
  }, []);
  return (
    <div className="crate-tree" onKeyDownCapture={leaveOnTab}>
      <Tree<CrateTreeNode>
        ref={api}
        data={tree}
        width="100%"
        height={520}
        rowHeight={30}
        indent={20}
        openByDefault
        initialOpenState={place?.openState}
        renderCursor={CrateTreeDropLine}
        disableDrag={(node) => node.isReference === true}
        disableDrop={({ parentNode, dragNodes }) =>
          dropRefused(
            parentNode.isRoot ? null : parentNode.data,
            lineage(parentNode),
            dragNodes.map((node) => node.data),
          )
        }
        onRename={({ id, name }) => onRename(id, name)}
        onMove={({ dragIds, parentId, index }) => onMove(dragIds, parentId, index)}
      >
        {CrateTreeRow}
      </Tree>
    </div>
  );
}
