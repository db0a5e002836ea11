// What the desktop around the page does for the screens: opening addresses and files in the system's programs, and
// moving the window by a drag on its own header.
export { abrirArquivo } from "../../host/comandos";
export { abrirEndereco, arrastarJanela } from "../../host/servicos";
