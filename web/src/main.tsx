import { createRoot } from "react-dom/client";
import "./core/client";
import "./styles.css";
import { AppRoot } from "./app/AppRoot";
import { installShiftTabFromControls } from "./core/shiftTab";

installShiftTabFromControls();

createRoot(document.getElementById("root")!).render(<AppRoot />);
