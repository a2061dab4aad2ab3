import {
  defaultRangeExtractor,
  observeWindowOffset,
  observeWindowRect,
  useVirtualizer,
  windowScroll,
  type VirtualItem,
} from "@tanstack/react-virtual";
import { useCallback, useLayoutEffect, useRef, useState, type Key } from "react";
import { useScrollArea } from "./ScrollArea";

interface Options {
  count: number;
  /** A row's usual height in pixels, until it is measured. */
  estimateSize: number;
  getItemKey?: (index: number) => Key;
  /** "own": the list scrolls in its own box; "page": it scrolls with the screen. */
  scroller?: "own" | "page";
  /** False: the list draws every row itself and nothing follows the scroll. */
  enabled?: boolean;
}

export interface VirtualRows<T extends HTMLElement> {
  /** On the list's element: where it starts and, for "own", what scrolls. */
  containerRef: (element: T | null) => void;
  items: VirtualItem[];
  /** Room for the rows out of sight: before the k-th drawn row, and after the last. */
  spaceBefore: (k: number) => number;
  after: number;
  /** On each drawn row, with `data-index`, so its real height counts. */
  measure: (element: Element | null) => void;
  /** On each drawn row: the focused row stays drawn while it is scrolled away. */
  onRowFocus: (index: number) => void;
}

const OVERSCAN = 8;

/**
 * Only the rows in sight (and a few on either side) are in the document, so a
 * list of thousands paints as fast as a screenful. Rows keep their order and
 * their place in the tab order; the focused one is kept drawn.
 */
export function useVirtualRows<T extends HTMLElement>({
  count,
  estimateSize,
  getItemKey,
  scroller = "page",
  enabled = true,
}: Options): VirtualRows<T> {
  const area = useScrollArea();
  const [container, setContainer] = useState<T | null>(null);
  const [margin, setMargin] = useState(0);
  const focused = useRef<number | null>(null);
  const own = scroller === "own";
  const followsWindow = !own && area === null;

  const virtualizer = useVirtualizer<Element, Element>({
    count,
    enabled,
    estimateSize: () => estimateSize,
    getItemKey,
    overscan: OVERSCAN,
    scrollMargin: own ? 0 : margin,
    getScrollElement: () => (own ? container : followsWindow ? (window as unknown as Element) : area),
    ...(followsWindow
      ? {
          observeElementRect: observeWindowRect as never,
          observeElementOffset: observeWindowOffset as never,
          scrollToFn: windowScroll as never,
        }
      : {}),
    rangeExtractor: (range) => {
      const indexes = defaultRangeExtractor(range);
      const keep = focused.current;
      if (keep !== null && keep < range.count && !indexes.includes(keep)) {
        indexes.push(keep);
        indexes.sort((a, b) => a - b);
      }
      return indexes;
    },
  });

  // The list's own record of the scroll position lags a scroll made by
  // scrollIntoView; correcting from it would scroll the new rows away again.
  virtualizer.shouldAdjustScrollPositionOnItemSizeChange = () => false;

  // Where the list starts within what scrolls; whatever sits above it may
  // have changed with this render.
  useLayoutEffect(() => {
    if (own || container === null) return;
    const top = container.getBoundingClientRect().top;
    const next = followsWindow
      ? top + window.scrollY
      : top - (area as HTMLElement).getBoundingClientRect().top + (area as HTMLElement).scrollTop;
    if (Math.abs(next - margin) >= 1) setMargin(Math.round(next));
  });

  const onRowFocus = useCallback((index: number) => {
    focused.current = index;
  }, []);

  const items = virtualizer.getVirtualItems();
  const offset = own ? 0 : margin;
  const total = virtualizer.getTotalSize();
  // The kept focused row may stand apart from the rows in sight.
  const spaceBefore = (k: number) =>
    Math.max(items[k].start - (k === 0 ? offset : items[k - 1].end), 0);
  const after = items.length > 0 ? Math.max(total - (items[items.length - 1].end - offset), 0) : total;
  return {
    containerRef: setContainer,
    items,
    spaceBefore,
    after,
    measure: virtualizer.measureElement,
    onRowFocus,
  };
}
