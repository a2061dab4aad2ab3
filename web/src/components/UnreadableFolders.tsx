import type { UnreadableFolder } from "../core/types";
import { ReasonsBanner } from "./ReasonsBanner";

/** A folder that answered an error is not an empty one: its crates were kept. */
export function UnreadableFolders({ folders, outcome }: { folders: UnreadableFolder[]; outcome: string }) {
  return (
    <ReasonsBanner
      headline={`${folders.length} pasta(s) não puderam ser lidas; ${outcome}`}
      items={folders}
      nameOf={(folder) => folder.path}
    />
  );
}
