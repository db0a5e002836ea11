import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./assets/tema.css";
import { Raiz } from "./ui/Raiz";

const elemento = document.getElementById("raiz");
if (elemento) {
  createRoot(elemento).render(
    <StrictMode>
      <Raiz />
    </StrictMode>,
  );
}
