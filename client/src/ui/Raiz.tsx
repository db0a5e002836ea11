import { useEffect, useRef } from "react";
import { estadoCliente, useEstado } from "../core/comum/estado";
import { iniciarCliente } from "../core/conta/pareamento";
import { agendarAtualizacoes } from "../core/preferencias/atualizacao";
import { Protecao } from "./comum/Protecao";
import { Entrada } from "./entrada/Entrada";
import { Avisos } from "./frame/Avisos";
import { useRegioesDeArrasto } from "./frame/arrasto";
import { Frame } from "./frame/Frame";
import { useFocoERede } from "./frame/foco";
import { Splash } from "./frame/Splash";
import "./frame/frame.css";

/** What the window shows in each phase; the toasts stay above every phase. */
export function Raiz() {
  const fase = useEstado((e) => e.fase);
  const iniciado = useRef(false);
  useEffect(() => {
    if (iniciado.current) return;
    iniciado.current = true;
    iniciarCliente().catch((erro) => {
      console.error("O cliente não iniciou", erro);
      estadoCliente.set({ fase: "login" });
    });
    // Updates need no account: the sign-in screen checks as the frame does.
    agendarAtualizacoes();
  }, []);
  useFocoERede();
  useRegioesDeArrasto();
  return (
    <>
      <Protecao>{fase === "iniciando" ? <Splash /> : fase === "login" ? <Entrada /> : <Frame />}</Protecao>
      <Avisos />
    </>
  );
}
