// Screens other parts of the app plug into the frame. Each stays null until its screen exists; the frame leaves out
// the buttons and shortcuts that would open a missing one, so nothing pretends to work.
import type { ComponentType } from "react";
import type { Conversa } from "../../registros/conversa";
import { Ajustes } from "../ajustes/Ajustes";
import { VistaDaConversa } from "../conversa/VistaDaConversa";
import { NovaConversa } from "../novaConversa/NovaConversa";
import { Painel } from "../painel/Painel";

export interface Encaixes {
  /** The conversation column while a conversation is open. */
  conversa: ComponentType<{ conversa: Conversa; aoAlternarPainel: () => void }> | null;
  /** The info panel's contents. */
  painel: ComponentType<{ conversa: Conversa; aoFechar: () => void }> | null;
  novaConversa: ComponentType<{ aoFechar: () => void }> | null;
  ajustes: ComponentType<{ aoFechar: () => void }> | null;
}

export const encaixes: Encaixes = {
  conversa: VistaDaConversa,
  painel: Painel,
  novaConversa: NovaConversa,
  ajustes: Ajustes,
};
