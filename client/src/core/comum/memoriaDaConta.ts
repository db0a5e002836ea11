// What an account owns in the client core besides the state store's fields: the modules' timers, maps, caches and
// work in flight. Each module registers here, when it loads, how to forget its part; sign-out forgets them all in
// one place, so nothing of one account acts on the next. Work that outlives a sign-out (an answer on its way)
// compares the account's generation from before and after its wait and drops what it brought.

import { diagnosticar } from "./diagnostico";

const esquecedores: (() => void)[] = [];
let geracao = 0;

/** Registers how a module forgets what it holds for the open account. */
export function aoEsquecerConta(esquecer: () => void): void {
  esquecedores.push(esquecer);
}

/** The open account's generation: it moves at every sign-out. */
export function geracaoDaConta(): number {
  return geracao;
}

/** Forgets everything the core's modules hold for the account, in the order they registered. */
export function esquecerConta(): void {
  geracao += 1;
  for (const esquecer of esquecedores) {
    try {
      esquecer();
    } catch (erro) {
      diagnosticar("esquecer a conta", erro);
    }
  }
}
