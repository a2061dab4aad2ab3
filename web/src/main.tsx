import { createRoot } from "react-dom/client";
import "./core/client";
import "./styles.css";
import { AppRoot } from "./app/AppRoot";

createRoot(document.getElementById("root")!).render(<AppRoot />);
