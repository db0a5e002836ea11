import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./assets/tema.css";
import { diagnosticarEm } from "./core/comum/diagnostico";
import { ligarAoHost } from "./core/conexao/ligacao";
import { Raiz } from "./ui/Raiz";

// Without a host (a plain browser with no bridge) the origin stays empty and server calls fail as network errors,
// which the screens already word; the splash itself needs nothing from the host.
ligarAoHost().catch(diagnosticarEm("ligar ao host"));

const elemento = document.getElementById("raiz");
if (elemento) {
  createRoot(elemento).render(
    <StrictMode>
      <Raiz />
    </StrictMode>,
  );
}
