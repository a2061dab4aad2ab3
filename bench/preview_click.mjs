// Through the screen: the click on "Preview", then the frame after the new
// list is in the document, which is when the user sees it. Answers the time
// and the rows drawn, or the error the screen showed.
export function clickPreviewToPainted(app) {
  return app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const old = document.querySelector(".changes-list");
     if (old) old.dataset.old = "1";
     const button = [...document.querySelectorAll("button")].find((b) => b.textContent === "Preview");
     const t = performance.now();
     button.click();
     const wait = () => {
       const list = document.querySelector(".changes-list:not([data-old])");
       const error = document.querySelector(".banner-error");
       if (error) return done({ error: error.textContent });
       if (!list) return requestAnimationFrame(wait);
       // The list's frame: painted once the next frame begins.
       requestAnimationFrame(() => setTimeout(() => done({
         ms: performance.now() - t, rows: document.querySelectorAll(".crate-row").length }), 0));
     };
     requestAnimationFrame(wait);`,
  );
}
