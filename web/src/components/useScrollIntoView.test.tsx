import { render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { useScrollIntoView } from "./useScrollIntoView";

function Notice({ shown }: { shown: string | number | boolean | null | undefined }) {
  const ref = useScrollIntoView<HTMLDivElement>(shown);
  return <div ref={ref}>{String(shown)}</div>;
}

let scrolls: MockInstance<Element["scrollIntoView"]>;
beforeEach(() => {
  scrolls = vi.spyOn(Element.prototype, "scrollIntoView");
});

describe("scrolling a shown element into view", () => {
  it("scrolls the element itself, the least that brings it into sight", () => {
    const { container } = render(<Notice shown="Falhou." />);
    expect(scrolls).toHaveBeenCalledTimes(1);
    expect(scrolls.mock.contexts[0]).toBe(container.firstChild);
    expect(scrolls).toHaveBeenCalledWith({ block: "nearest" });
  });

  it.each([null, undefined, false])("does not scroll while nothing is shown (%j)", (nothing) => {
    render(<Notice shown={nothing} />);
    expect(scrolls).not.toHaveBeenCalled();
  });

  it("scrolls again for each new value, not for a redraw of the same one", () => {
    const { rerender } = render(<Notice shown={null} />);
    rerender(<Notice shown="Primeira falha." />);
    rerender(<Notice shown="Primeira falha." />);
    expect(scrolls).toHaveBeenCalledTimes(1);
    rerender(<Notice shown="Segunda falha." />);
    rerender(<Notice shown={null} />);
    rerender(<Notice shown="Segunda falha." />);
    expect(scrolls).toHaveBeenCalledTimes(3);
  });
});
