// The window's focus, visibility and network: a returning window or network reconnects and syncs at once instead
// of waiting for the connection's own retry.
import { useEffect } from "react";
import { estadoCliente } from "../../core/comum/estado";
import { religarTempoReal } from "../../core/conexao/tempoReal";
import { sincronizar } from "../../core/leitura/sincronizacao";

function aoVoltar(): void {
  const temFoco = document.hasFocus();
  estadoCliente.set({ focada: temFoco && document.visibilityState === "visible" });
  if (temFoco && estadoCliente.get().fase === "pronto") {
    religarTempoReal();
    void sincronizar();
  }
}

function aoSair(): void {
  estadoCliente.set({ focada: false });
}

function aoReconectar(): void {
  religarTempoReal();
  if (estadoCliente.get().fase === "pronto") void sincronizar();
}

export function useFocoERede(): void {
  useEffect(() => {
    window.addEventListener("focus", aoVoltar);
    document.addEventListener("visibilitychange", aoVoltar);
    window.addEventListener("blur", aoSair);
    window.addEventListener("online", aoReconectar);
    return () => {
      window.removeEventListener("focus", aoVoltar);
      document.removeEventListener("visibilitychange", aoVoltar);
      window.removeEventListener("blur", aoSair);
      window.removeEventListener("online", aoReconectar);
    };
  }, []);
}
