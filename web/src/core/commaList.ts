export function joinCommaList(items: readonly string[]): string {
  return items.join(", ");
}

/** Order and repeats are kept; only empty pieces go. */
export function splitCommaList(text: string): string[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0);
}
