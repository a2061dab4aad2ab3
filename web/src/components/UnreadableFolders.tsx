import type { UnreadableFolder } from "../core/types";
import { useScrollIntoView } from "./useScrollIntoView";

/** A folder that answered an error is not an empty one: its crates were kept. */
export function UnreadableFolders({ folders, outcome }: { folders: UnreadableFolder[]; outcome: string }) {
  const ref = useScrollIntoView<HTMLDivElement>(folders.length > 0 ? folders : null);
  if (folders.length === 0) return null;
  return (
    <div className="banner banner-error" ref={ref}>
      {`${folders.length} pasta(s) não puderam ser lidas; ${outcome}`}
      <ul>
        {folders.map((folder) => (
          <li key={folder.path}>
            <code>{folder.path}</code>
            {`: ${folder.reason}`}
          </li>
        ))}
      </ul>
    </div>
  );
}
