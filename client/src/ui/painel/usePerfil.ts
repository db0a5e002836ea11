import { useEffect, useState } from "react";
import { atualizarConversa, lerPerfil } from "../../core/leitura/dadosDaConversa";
import type { Conversa, Perfil } from "../../registros";

/**
 * What the panel reads when it is shown for a conversation and again when its id, peer or type changes: a group's
 * fresh copy goes into the store, a contact's profile comes back here. A profile answered for an earlier
 * conversation is dropped.
 */
export function usePerfil(conversa: Conversa): Perfil | null {
  const { id, peerId } = conversa;
  const tipo = conversa.type ?? "DIRECT";
  const [perfil, setPerfil] = useState<Perfil | null>(null);
  useEffect(() => {
    setPerfil(null);
    let valendo = true;
    if (tipo !== "DIRECT") void atualizarConversa(id);
    else if (typeof peerId === "string" && peerId !== "") {
      void lerPerfil(peerId).then((lido) => {
        if (valendo) setPerfil(lido);
      });
    }
    return () => {
      valendo = false;
    };
  }, [id, peerId, tipo]);
  return perfil;
}
