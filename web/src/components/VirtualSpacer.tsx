/** The room of a virtualised list's rows that are out of sight, in the list's own element type. */
export function ListSpacer({ height }: { height: number }) {
  if (height <= 0) return null;
  return <li aria-hidden="true" className="virtual-spacer" style={{ height }} />;
}

export function TableSpacer({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true" className="virtual-spacer">
      <td colSpan={columns} style={{ height }} />
    </tr>
  );
}

export function BlockSpacer({ height }: { height: number }) {
  if (height <= 0) return null;
  return <div aria-hidden="true" style={{ height }} />;
}
