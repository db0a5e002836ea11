// Marks what the user has seen as read while the window has focus: the read receipt and the own read position.
import { useEffect } from "react";
import { diagnosticarEm } from "../../core/comum/diagnostico";
import { useEstado } from "../../core/comum/estado";
import { aplicarMinhaLeitura, marcarLidas } from "../../core/leitura/recibos";
import type { Mensagem } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { maiorDosOutros } from "./itens";

export function useLeitura(c: Conversa, lista: readonly Mensagem[], eu: string): void {
  const focada = useEstado((e) => e.focada);
  const lida = typeof c.lastReadMessageId === "number" ? c.lastReadMessageId : 0;
  const naoLidas = typeof c.unreadCount === "number" ? c.unreadCount : 0;
  useEffect(() => {
    if (!focada) return;
    const ultima = maiorDosOutros(lista, eu);
    if (ultima === null) return;
    if (lida < ultima) marcarLidas(c.id, ultima);
    else if (naoLidas > 0) aplicarMinhaLeitura(c.id, ultima).catch(diagnosticarEm("gravar a leitura"));
  }, [c.id, lista, eu, focada, lida, naoLidas]);
}
