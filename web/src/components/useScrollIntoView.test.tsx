import { fireEvent, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import type { SoulseekConnectProgressPayload } from "../core/types";
import { ConnectProgressList } from "./ConnectProgressList";
import { ErrorBanner } from "./ErrorBanner";
import { ProgressSection } from "./ProgressSection";
import { SuccessBanner } from "./SuccessBanner";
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

describe("what a click brings up", () => {
  it.each([
    ["an error banner", <ErrorBanner error="Falhou." />, ".banner-error"],
    ["a success banner", <SuccessBanner>Pronto.</SuccessBanner>, ".banner-success"],
    ["a progress section", <ProgressSection text="Lendo…" />, ".progress-section"],
  ])("%s brings itself into sight", (_, element, css) => {
    const { container } = render(element);
    expect(scrolls.mock.contexts).toEqual([container.querySelector(css)]);
  });

  it("the connect progress brings each new line into sight", () => {
    const phase = (message: string): SoulseekConnectProgressPayload => ({ phase: "downloading", message });
    const { container, rerender } = render(<ConnectProgressList items={[]} running={true} />);
    expect(scrolls).not.toHaveBeenCalled();
    rerender(<ConnectProgressList items={[phase("a")]} running={true} />);
    rerender(<ConnectProgressList items={[phase("a"), phase("b")]} running={true} />);
    rerender(<ConnectProgressList items={[phase("a"), phase("b")]} running={false} />);
    const lines = container.querySelectorAll("li");
    expect(scrolls.mock.contexts).toEqual([lines[0], lines[1]]);
  });
});

describe("keeping a shown element in sight", () => {
  // The area spans 0–100; the element lies at `top`, 20 high.
  function laidOut(element: Element, area: Element, top: () => number) {
    vi.spyOn(area, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 100, 100));
    vi.spyOn(element, "getBoundingClientRect").mockImplementation(() => new DOMRect(0, top(), 100, 20));
  }

  it("brings it back after a scroll the user did not make, until the user moves", () => {
    const { container } = render(
      <div className="area">
        <Notice shown="Recusado." />
      </div>,
    );
    const area = container.querySelector(".area")!;
    let top = 50;
    laidOut(area.firstElementChild!, area, () => top);
    scrolls.mockClear();

    fireEvent.scroll(area);  // still in sight
    expect(scrolls).not.toHaveBeenCalled();
    top = 150;  // WebKit scrolled a field back into view
    fireEvent.scroll(document.body.appendChild(document.createElement("div")));  // another box
    expect(scrolls).not.toHaveBeenCalled();
    fireEvent.scroll(area);
    expect(scrolls).toHaveBeenCalledTimes(1);

    fireEvent.wheel(area);  // the user's own scroll is left alone
    fireEvent.scroll(area);
    expect(scrolls).toHaveBeenCalledTimes(1);
  });

  it("keeps only the latest shown element", () => {
    const { container } = render(
      <div className="area">
        <Notice shown="Primeira." />
        <Notice shown={null} />
      </div>,
    );
    const area = container.querySelector(".area")!;
    const [first, second] = area.children;
    laidOut(first, area, () => 150);
    render(<Notice shown="Segunda." />, { container: second as HTMLElement });
    scrolls.mockClear();
    fireEvent.scroll(area);
    expect(scrolls.mock.contexts).not.toContain(first);
  });
});
