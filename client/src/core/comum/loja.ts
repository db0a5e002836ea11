// A small framework-free store: get, set (fields or an operation on the current state) and subscriptions to one
// selected value compared by identity. A React hook reads it through useSyncExternalStore.
import { useCallback, useSyncExternalStore } from "react";

export type Parcial<T> = Partial<T>;
export type Mudanca<T> = Parcial<T> | ((atual: T) => Parcial<T>);

export interface Loja<T extends object> {
  get(): T;
  /** Merges the fields into the state. Fields equal by identity to the current ones count as no change. */
  set(mudanca: Mudanca<T>): void;
  /** Calls the listener with the new and the old selected value whenever the selection changes by identity. */
  subscribe<S>(seletor: (estado: T) => S, ouvinte: (novo: S, antigo: S) => void): () => void;
  /** Calls the listener with the new and the old state on every change. */
  subscribe(ouvinte: (novo: T, antigo: T) => void): () => void;
}

const tudo = <T>(estado: T) => estado;

export function criarLoja<T extends object>(inicial: T): Loja<T> {
  let estado = inicial;
  const ouvintes = new Set<(estado: T, anterior: T) => void>();

  return {
    get: () => estado,
    set(mudanca) {
      const campos = typeof mudanca === "function" ? mudanca(estado) : mudanca;
      const mudou = Object.keys(campos).some((k) => !Object.is(campos[k as keyof T], estado[k as keyof T]));
      if (!mudou) return;
      const anterior = estado;
      estado = { ...estado, ...campos };
      // A copy, so a listener that unsubscribes or subscribes during the round does not disturb it.
      for (const ouvinte of [...ouvintes]) ouvinte(estado, anterior);
    },
    subscribe<S>(
      seletorOuOuvinte: ((estado: T) => S) | ((novo: T, antigo: T) => void),
      talvezOuvinte?: (novo: S, antigo: S) => void,
    ) {
      const seletor = (talvezOuvinte ? seletorOuOuvinte : tudo) as (estado: T) => S;
      const ouvinte = (talvezOuvinte ?? seletorOuOuvinte) as (novo: S, antigo: S) => void;
      const avisar = (atual: T, anterior: T) => {
        const novo = seletor(atual);
        const antigo = seletor(anterior);
        if (!Object.is(novo, antigo)) ouvinte(novo, antigo);
      };
      ouvintes.add(avisar);
      return () => {
        ouvintes.delete(avisar);
      };
    },
  };
}

/**
 * Redraws the component when the selected value changes by identity. The selector must return a value held in the
 * state (or a primitive), never a fresh object, or every read would count as a change.
 */
export function useLoja<T extends object, S>(loja: Loja<T>, seletor: (estado: T) => S): S {
  const assinar = useCallback((avisar: () => void) => loja.subscribe(tudo, avisar), [loja]);
  const ler = () => seletor(loja.get());
  return useSyncExternalStore(assinar, ler, ler);
}
